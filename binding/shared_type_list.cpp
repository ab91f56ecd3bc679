// Finding or creating the process-wide type list and joining it.
#include "binding/shared_type_list.h"

#include <cstring>

#include "binding/class_registration.h"

namespace binding {
namespace {

ModuleRecord *g_thisModule = nullptr;

// Binary search of one module's sorted records.
TypeRecord *FindInModule(const ModuleRecord &module, const char *mangled) {
  std::size_t low = 0;
  std::size_t high = module.size;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const TypeRecord *candidate = module.types[middle];
    if (candidate == nullptr || candidate->name == nullptr) return nullptr;
    const int order = std::strcmp(mangled, candidate->name);
    if (order == 0) return module.types[middle];
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return nullptr;
}

// Searches the modules of the ring from `first` up to, not including, `end`
// (all of them when first == end).
TypeRecord *FindInRing(ModuleRecord *first, const ModuleRecord *end, const char *mangled) {
  ModuleRecord *module = first;
  do {
    if (TypeRecord *found = FindInModule(*module, mangled)) return found;
    module = module->next;
  } while (module != end && module != nullptr);
  return nullptr;
}

}  // namespace

// Records serving several modules are seen several times; the first visit
// clears them.
void DestroySharedList(void *head) {
  ModuleRecord *first = static_cast<ModuleRecord *>(head);
  ModuleRecord *module = first;
  do {
    for (std::size_t i = 0; i < module->size; ++i) {
      TypeRecord *type = module->types[i];
      if (type == nullptr || !type->owndata || type->clientdata == nullptr) continue;
      ClassData *data = static_cast<ClassData *>(type->clientdata);
      type->clientdata = nullptr;
      type->owndata = 0;
      FreeClassData(data);
    }
    module = module->next;
  } while (module != first && module != nullptr);
}

namespace {

bool InRing(const ModuleRecord *head, const ModuleRecord *wanted) {
  const ModuleRecord *module = head;
  do {
    if (module == wanted) return true;
    module = module->next;
  } while (module != head && module != nullptr);
  return false;
}

void PushCast(TypeRecord &type, CastEntry &cast) {
  if (type.cast != nullptr) {
    type.cast->prev = &cast;
    cast.next = type.cast;
  }
  type.cast = &cast;
}

// Chooses the record used for each of the module's initial records and links
// its cast entries, leaving out those the chosen record already lists.
void MergeRecords(ModuleRecord &module) {
  const bool alone = module.next == &module;
  for (std::size_t i = 0; i < module.size; ++i) {
    TypeRecord *initial = module.type_initial[i];
    TypeRecord *type = alone ? nullptr : FindInRing(module.next, &module, initial->name);
    if (type == nullptr) {
      type = initial;
    } else if (initial->clientdata != nullptr) {
      type->clientdata = initial->clientdata;
    }
    for (CastEntry *cast = module.cast_initial[i]; cast->type != nullptr; ++cast) {
      TypeRecord *listed = alone ? nullptr : FindInRing(module.next, &module, cast->type->name);
      if (listed != nullptr) {
        if (type != initial && FindCast(listed->name, type) != nullptr) continue;
        cast->type = listed;
      }
      PushCast(*type, *cast);
    }
    module.types[i] = type;
  }
  module.types[module.size] = nullptr;
}

}  // namespace

void JoinSharedTypeList(ModuleRecord &module) {
  g_thisModule = &module;
  const bool firstJoin = module.next == nullptr;
  if (firstJoin) module.next = &module;
  ModuleRecord *head = ListedHead();
  if (head == nullptr) {
    PublishList(module);
  } else {
    if (InRing(head, &module)) return;
    module.next = head->next;
    head->next = &module;
  }
  // A module that joined before (a list that was dropped meanwhile) already
  // has its records.
  if (firstJoin) MergeRecords(module);
}

TypeRecord *FindType(const char *mangled) {
  if (g_thisModule == nullptr) return nullptr;
  return FindInRing(g_thisModule, g_thisModule, mangled);
}

CastEntry *FindCast(const char *mangled, TypeRecord *type) {
  if (type == nullptr) return nullptr;
  for (CastEntry *cast = type->cast; cast != nullptr; cast = cast->next) {
    if (std::strcmp(cast->type->name, mangled) != 0) continue;
    if (cast != type->cast) {
      cast->prev->next = cast->next;
      if (cast->next != nullptr) cast->next->prev = cast->prev;
      cast->next = type->cast;
      cast->prev = nullptr;
      type->cast->prev = cast;
      type->cast = cast;
    }
    return cast;
  }
  return nullptr;
}

}  // namespace binding
