// Finding the functions of a library the player loads when it first needs it, rather
// than at start (dlopen), so a character that never uses it does not carry it.
#pragma once

#include <dlfcn.h>

namespace tuvo {

// Sets f to the library's function of that name; false when the library has none.
template <typename F>
bool ResolveSymbol(void* library, const char* name, F& f) {
  f = reinterpret_cast<F>(::dlsym(library, name));
  return f != nullptr;
}

}  // namespace tuvo
