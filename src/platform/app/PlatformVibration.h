#pragma once
// The device's plain vibration, where no handler is set (Device::SetVibrateHandler). Each
// platform links exactly one definition, beside its haptics: the desktop's (SDL rumble,
// sdk/DesktopHaptics.cpp) or the web page's (the browser's vibration call, sdk/WebHaptics.cpp).
namespace eng {

void PlatformVibrate();

}  // namespace eng
