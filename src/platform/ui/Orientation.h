#pragma once
// Device and interface orientations, and the masks screens answer with (values as the platform
// numbers them).

namespace platform {

enum class InterfaceOrientation : int {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

// The device held a given way. Landscape left of the device (home button on the right) shows
// the interface in landscape right, which is why the numbers agree for the four flat ones.
enum class DeviceOrientation : int {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6,
};

enum InterfaceOrientationMask : unsigned {
    InterfaceOrientationMaskPortrait = 1u << 1,
    InterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
    InterfaceOrientationMaskLandscapeRight = 1u << 3,
    InterfaceOrientationMaskLandscapeLeft = 1u << 4,
    InterfaceOrientationMaskLandscape = (1u << 3) | (1u << 4),
    InterfaceOrientationMaskAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4),
    InterfaceOrientationMaskAllButUpsideDown = (1u << 1) | (1u << 3) | (1u << 4),
};

inline unsigned maskForOrientation(InterfaceOrientation o) {
    return o == InterfaceOrientation::Unknown ? 0u : (1u << static_cast<int>(o));
}
inline bool isPortrait(InterfaceOrientation o) {
    return o == InterfaceOrientation::Portrait || o == InterfaceOrientation::PortraitUpsideDown;
}
inline bool isLandscape(InterfaceOrientation o) {
    return o == InterfaceOrientation::LandscapeLeft || o == InterfaceOrientation::LandscapeRight;
}
// The interface orientation a flat device orientation shows; Unknown for face up/down.
inline InterfaceOrientation interfaceOrientationForDevice(DeviceOrientation d) {
    const int v = static_cast<int>(d);
    return (v >= 1 && v <= 4) ? static_cast<InterfaceOrientation>(v) : InterfaceOrientation::Unknown;
}

}  // namespace platform
