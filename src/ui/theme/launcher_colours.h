#pragma once
// Every colour a screen paints with, named by its role. Screens take their
// colours from here (through launcher_theme.h), never as literals.

#include <QRgb>

namespace velmoro::theme {

// ---- Shared by several areas ----------------------------------------------------------------
// (end of shared colours)

// ---- Home shell: frame, sidebar, catalogue, game cards, download overlay --------------------
// (end of home colours)

// ---- Welcome, sign-in and registration ------------------------------------------------------
// (end of auth colours)

// ---- The UI kit, the application root and the windows ---------------------------------------
// (end of kit colours)

// ---- Game page and its dialogs --------------------------------------------------------------
// The game page's texts, darkest first.
inline constexpr QRgb gameTitleText = 0xFF1F2329;
inline constexpr QRgb gameBodyText = 0xFF3C424A;
inline constexpr QRgb gameDetailText = 0xFF5F646C;
inline constexpr QRgb gameSecondaryText = 0xFF6B7079;
inline constexpr QRgb gameBackLinkText = 0xFF7A7F87;
inline constexpr QRgb gameFaintText = 0xFF8A9098;
inline constexpr QRgb gameCaptionText = 0xFF9AA0A8;
// The head's status chips and the description's outlined tags.
inline constexpr QRgb gameChipText = 0xFF4A5058;
inline constexpr QRgb gameChipFill = 0xFFECEEF1;
inline constexpr QRgb gameTagBorder = 0xFFC9CED6;
// The rules between the figures and the developer box's outline.
inline constexpr QRgb gameDivider = 0xFFE1E4E8;
inline constexpr QRgb gameServerRowFill = 0xFFF1F2F4;
inline constexpr QRgb gameFavouriteStar = 0xFFFFB300;
// The head's action buttons.
inline constexpr QRgb gamePlayButton = 0xFF11D524;
inline constexpr QRgb gameFavouriteButton = 0xFFFF73BB;
inline constexpr QRgb gameControlsButton = 0xFF3478F6;
inline constexpr QRgb gameEditButton = 0xFFFF9F0A;
// The drawn pictures: an avatar letter's tile, the cover's gradient with its cube.
inline constexpr QRgb gameAvatarFallback = 0xFFFFB43A;
inline constexpr QRgb gameCoverFallbackStart = 0xFFFFC95C;
inline constexpr QRgb gameCoverFallbackEnd = 0xFFFF8A3D;
inline constexpr QRgb gameCoverCubeTop = 0xEBFFFFFF;
inline constexpr QRgb gameCoverCubeLeft = 0xAAFFFFFF;
inline constexpr QRgb gameCoverCubeRight = 0x78FFFFFF;
// The version dialog: production in green, development in blue, the outdated core in red.
inline constexpr QRgb gameVersionProduction = 0xFF138A52;
inline constexpr QRgb gameVersionProductionFill = 0xFFF5FBF7;
inline constexpr QRgb gameVersionProductionBorder = 0xFFB9DDC9;
inline constexpr QRgb gameVersionDevelopment = 0xFF356FD6;
inline constexpr QRgb gameVersionCardBorder = 0xFFD8DEE6;
inline constexpr QRgb gameVersionInReview = 0xFFE58A19;
inline constexpr QRgb gameVersionRejected = 0xFFC33A32;
inline constexpr QRgb gameVersionEmptyFill = 0xFFECEEF1;
inline constexpr QRgb gameVersionWarning = 0xFFC62828;
inline constexpr QRgb gameVersionWarningText = 0xFF5A2A2A;
inline constexpr QRgb gameVersionWarningFill = 0xFFFDECEC;
inline constexpr QRgb gameVersionWarningBorder = 0xFFF3B7B7;
// The game settings dialog.
inline constexpr QRgb gameSettingsLabelText = 0xFF5B5D66;
inline constexpr QRgb gameSettingsButtonHover = 0xFFE6E7EC;
inline constexpr QRgb gameSettingsFolderHover = 0xFFEEF0F4;
inline constexpr QRgb gameSettingsSaveHover = 0xFFFFB52E;
inline constexpr QRgb gameSettingsSaveDisabledFill = 0xFFE2E3E8;
inline constexpr QRgb gameSettingsSaveDisabledText = 0xFF9A9CA5;
// (end of game colours)

// ---- Character page -------------------------------------------------------------------------
// (end of character colours)

// ---- Wallet and top-up ----------------------------------------------------------------------
// (end of wallet colours)

// ---- Profile, settings and image editing ----------------------------------------------------
// (end of profile colours)

// ---- Screenshot gallery ---------------------------------------------------------------------
// (end of gallery colours)

// ---- Friends --------------------------------------------------------------------------------
// (end of friends colours)

// ---- Moderation -----------------------------------------------------------------------------
// (end of moderation colours)

// ---- Messenger ------------------------------------------------------------------------------
// (end of messenger colours)

} // namespace velmoro::theme
