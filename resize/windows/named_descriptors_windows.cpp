// SPDX-License-Identifier: MIT
// Windows has no path that names a handle of the calling process (CON and
// CONOUT$ name the console, not a handle), so no path is refused here.
#include "file/named_descriptors.h"

namespace zelvo {

SystemError ClosedDescriptorNamed(const NativePath & /*path*/) noexcept {
  return 0;
}

}  // namespace zelvo
