#pragma once

namespace velmoro {

// Which profile image an upload replaces: the avatar or the header (cover).
enum class ProfileImageTarget { avatar, header };

} // namespace velmoro
