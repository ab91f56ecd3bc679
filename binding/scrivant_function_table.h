// The rows of _Scrivant's function table, for the proxy writer.
#pragma once

#include "binding/function_table.h"

// The rows, up to the one whose method name is null.
const binding::FunctionRow *ScrivantFunctionRows();
