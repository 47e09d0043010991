#pragma once
#include <cstdint>

#include "sdk/core/APIFunctionTable.h"

namespace vornAPI {

// Code of an SDK function; each enumerator bears the name of its public
// function without the "vorn" prefix.
enum APIFunction : std::uint32_t {
#define VORN_API_ENUMERATOR(code, name, shape, features) name = code,
    VORN_API_FUNCTIONS(VORN_API_ENUMERATOR)
#undef VORN_API_ENUMERATOR
};

}  // namespace vornAPI
