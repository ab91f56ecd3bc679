// Writes a proxy module from its template and the rows of the module's
// function table. In the template, a line "@methods Class@" stands for the
// methods of the proxy class Class: one for each row "Class_Method" that has
// proxy parameters, in the rows' order, each forwarding to _Class_Method.
#pragma once

#include <string>
#include <string_view>

#include "binding/function_table.h"

namespace binding {

// The proxy module's text; throws std::invalid_argument for a row whose
// parameters the proxy cannot forward (a default before the last one).
std::string WriteProxy(std::string_view proxyTemplate, const FunctionRow *rows);

}  // namespace binding
