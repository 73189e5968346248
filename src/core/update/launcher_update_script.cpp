/*
 * Supplies the text and the argument lists of two scripts that replace the installed launcher, one
 * for PowerShell and one for a POSIX shell. Each unpacks a copy of the archive into a new staging
 * folder, finds the launcher in it, waits for the old process to end, copies the launcher's folder
 * over the installation and starts it. Exits 12 and 13 come before that copy, so they leave the
 * installation as it was. Files that the new package lacks stay in the install folder.
 */
#include "core/update/launcher_update_script.h"

namespace velmoro::update_script {

namespace {

// Expand-Archive refuses names that do not end in ".zip", and the package may
// be called anything: the script opens a copy named package.zip with the
// .NET ZIP reader and checks every entry against the staging folder first.
const char *const kWindowsScript = R"ps(param(
    [Parameter(Mandatory = $true)][string]$Exe,
    [Parameter(Mandatory = $true)][string]$InstallDir,
    [Parameter(Mandatory = $true)][string]$Zip
)
$ErrorActionPreference = 'Stop'
$staging = Join-Path $env:TEMP ('velmoro-launcher-update-' + [guid]::NewGuid().ToString())
$files = Join-Path $staging 'files'
New-Item -ItemType Directory -Path $files -Force | Out-Null
$archive = Join-Path $staging 'package.zip'
Copy-Item -LiteralPath $Zip -Destination $archive -Force
Add-Type -AssemblyName System.IO.Compression.FileSystem
$root = [System.IO.Path]::GetFullPath($files).TrimEnd('\') + '\'
$reader = [System.IO.Compression.ZipFile]::OpenRead($archive)
try {
    foreach ($entry in $reader.Entries) {
        $target = [System.IO.Path]::GetFullPath([System.IO.Path]::Combine($root, $entry.FullName))
        if (-not $target.StartsWith($root, [System.StringComparison]::OrdinalIgnoreCase)) { exit 13 }
        if ($entry.FullName.EndsWith('/') -or $entry.FullName.EndsWith('\')) {
            New-Item -ItemType Directory -Path $target -Force | Out-Null
            continue
        }
        New-Item -ItemType Directory -Path ([System.IO.Path]::GetDirectoryName($target)) -Force | Out-Null
        [System.IO.Compression.ZipFileExtensions]::ExtractToFile($entry, $target, $true)
    }
} finally {
    $reader.Dispose()
}
$launcher = Get-ChildItem -LiteralPath $files -Recurse -File -Filter '*.exe' |
    Where-Object { $_.Name -like '*Velmoro*' } | Select-Object -First 1
if ($null -eq $launcher) { exit 12 }
$source = $launcher.DirectoryName
while (Get-Process -ErrorAction SilentlyContinue | Where-Object { $_.Path -eq $Exe }) {
    Start-Sleep -Milliseconds 300
}
Get-ChildItem -LiteralPath $source -Force | Copy-Item -Destination $InstallDir -Recurse -Force
Start-Process -FilePath $Exe
Remove-Item -LiteralPath $staging -Recurse -Force -ErrorAction SilentlyContinue
)ps";

// Same steps as the Windows script. The launcher is the first executable
// file whose name contains "velmoro" in any case.
const char *const kPosixScript = R"sh(#!/bin/sh
set -eu
exe=$1
install_dir=$2
zip=$3
pid=$4
staging=$(mktemp -d "${TMPDIR:-/tmp}/velmoro-launcher-update-XXXXXXXX")
trap 'rm -rf -- "$staging"' EXIT
files="$staging/files"
mkdir -p "$files"
cp -- "$zip" "$staging/package.zip"
unzip -Z1 "$staging/package.zip" > "$staging/entries"
while IFS= read -r entry; do
  case "$entry" in
    /*|..|../*|*/..|*/../*) exit 13 ;;
  esac
done < "$staging/entries"
unzip -o -qq "$staging/package.zip" -d "$files"
launcher=$(find "$files" -type f -iname '*velmoro*' -perm -u+x | LC_ALL=C sort | head -n 1)
[ -n "$launcher" ] || exit 12
source_dir=$(dirname -- "$launcher")
while kill -0 "$pid" 2>/dev/null; do sleep 0.3; done
cp -R -- "$source_dir"/. "$install_dir"/
nohup "$exe" >/dev/null 2>&1 &
)sh";

// Expects bare line feeds, as the script literals have them; an existing CR LF would become CR CR
// LF.
QByteArray withCrLf(const char *text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

} // namespace

// In the script, the staging root ends in a backslash before names are compared with it. Without
// it, an entry "..\files2\x" would resolve to a path that still begins with "...\files" and would
// pass.
QByteArray windowsScriptBytes()
{
    return QByteArray("\xEF\xBB\xBF") + withCrLf(kWindowsScript);
}

// PowerShell hands everything after the -File path to the script, so its own options must come
// first. The three names must match the script's param block, where each is mandatory. The script
// waits until no process has exactly the path in -Exe, so this must be the full path of the
// running launcher.
QStringList windowsArguments(const QString &scriptPath, const QString &executable, const QString &installDir,
                             const QString &archive)
{
    return {QStringLiteral("-NoProfile"),
            QStringLiteral("-ExecutionPolicy"),
            QStringLiteral("Bypass"),
            QStringLiteral("-File"),
            scriptPath,
            QStringLiteral("-Exe"),
            executable,
            QStringLiteral("-InstallDir"),
            installDir,
            QStringLiteral("-Zip"),
            archive};
}

// Line feeds stay as they are, since a carriage return would become part of the shell commands.
// The script reads the entry names from a file and not from a pipe, so exit 13 inside the loop
// ends the script itself and not just a subshell.
QByteArray posixScriptBytes()
{
    return QByteArray(kPosixScript);
}

// The values are positional: after the script path they arrive as $1 to $4, so their order must
// match the assignments at the top of the script. The process id is polled with kill -0, which
// tests for the process without sending it a signal.
QStringList posixArguments(const QString &scriptPath, const QString &executable, const QString &installDir,
                           const QString &archive, qint64 processId)
{
    return {scriptPath, executable, installDir, archive, QString::number(processId)};
}

} // namespace velmoro::update_script
