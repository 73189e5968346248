#include "platform/video_adapter_probe.h"

namespace velmoro::platform {

namespace {

// Reads the DRM devices from sysfs. Connector entries (card0-HDMI-A-1) are
// skipped; a machine without /sys/class/drm reports failure (unknown), not
// "no adapters", so the diagnosis does not blame a missing graphics card.
const char *const kScript = R"sh(
[ -d /sys/class/drm ] || { echo "No video adapter information is available." >&2; exit 1; }
sep=""
printf '['
for dev in /sys/class/drm/card[0-9]*; do
  case "${dev##*/}" in *-*) continue ;; esac
  [ -e "$dev/device" ] || continue
  drv=""; id=""; ver=""
  if [ -r "$dev/device/uevent" ]; then
    drv=$(sed -n 's/^DRIVER=//p' "$dev/device/uevent" | tr -d '"\\')
    id=$(sed -n 's/^PCI_ID=//p' "$dev/device/uevent" | tr -d '"\\')
  fi
  if [ -n "$drv" ] && [ -r "/sys/module/$drv/version" ]; then
    ver=$(tr -d '"\\\n' < "/sys/module/$drv/version")
  fi
  name="${drv:-unknown} display adapter"
  [ -n "$id" ] && name="$name [$id]"
  printf '%s{"Name":"%s","DriverVersion":"%s"}' "$sep" "$name" "$ver"
  sep=","
done
printf ']\n'
)sh";

} // namespace

ProbeCommand videoAdapterProbeCommand()
{
    return {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(kScript)}};
}

} // namespace velmoro::platform
