// The Scrivant objects that mask notices may reach: each from its
// construction with an engine until its Uninitialize.
//
// Uninitialize and a delete never wait for a notice in flight, since such a
// wait could close into a circle (the callbacks of two views that each
// uninitialise, delete or re-register the other). An engine may therefore
// deliver a notice after the object it names is gone; the notice finds it
// missing here and is dropped. Used only under the interpreter lock.
#pragma once

class Scrivant;

namespace notice_targets {

void Add(const Scrivant *object);
void Remove(const Scrivant *object);
// The object that context names, or null when none may receive notices.
Scrivant *Find(void *context);

}  // namespace notice_targets
