#pragma once

namespace platform::desktop {

void StandInMain();

}  // namespace platform::desktop
