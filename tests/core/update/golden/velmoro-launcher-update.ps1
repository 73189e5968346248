param(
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
