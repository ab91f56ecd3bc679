// The calling thread's COM apartment.
#pragma once

namespace winplatform {

// True between a thread's first CoInitialize(Ex) and its matching last
// CoUninitialize.
bool InApartment();

}  // namespace winplatform
