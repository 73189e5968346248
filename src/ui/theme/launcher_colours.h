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
// The character page: its green accent, its header and the browser fallback card.
inline constexpr QRgb characterAccent = 0xFF2EA44F;
inline constexpr QRgb characterProgressTrack = 0xFFDDEFE3;
inline constexpr QRgb characterTitleText = 0xFF1D1D24;
inline constexpr QRgb characterSubtitleText = 0xFF7A7F87;
inline constexpr QRgb characterDisabledInk = 0xFFC4C7CC;
inline constexpr QRgb characterHeaderShadow = 0x1C000000;
inline constexpr QRgb characterHeaderButtonHover = 0xFFEEF0F2;
inline constexpr QRgb characterSkipHover = 0xFFF29A00;
inline constexpr QRgb characterOpenHover = 0xFF2F41E0;
inline constexpr QRgb characterSecondaryBorder = 0xFFC9CED6;
inline constexpr QRgb characterSecondaryHover = 0xFFF6F7F8;
// (end of character colours)

// ---- Wallet and top-up ----------------------------------------------------------------------
// The wallet's orange accent and its texts.
inline constexpr QRgb walletAccent = 0xFFFF8A00;
inline constexpr QRgb walletDarkText = 0xFF1F2329;
inline constexpr QRgb walletMessageText = 0xFF3A3F48;
inline constexpr QRgb walletMutedText = 0xFF7A7F8A;
inline constexpr QRgb walletSecureText = 0xFF8A909C;
// The store page behind its cards, its bars' edges and its scroll bar.
inline constexpr QRgb walletPageBackground = 0xFFF2F3F7;
inline constexpr QRgb walletBarBorder = 0xFFE6E7EC;
inline constexpr QRgb walletScrollHandle = 0xFFC9CCD3;
inline constexpr QRgb walletIconButtonHover = 0xFFECEDF1;
inline constexpr QRgb walletDialogSurface = 0xFFFFFFFF;
// The package cards and their price pills.
inline constexpr QRgb walletCardFill = 0xFFF1F2F5;
inline constexpr QRgb walletCardBorder = 0xFFE3E5EA;
inline constexpr QRgb walletPillFill = 0xFFE3E5EA;
inline constexpr QRgb walletDisabledFill = 0xFFC9CCD3;
// The coin: a warm radial fill, a deeper rim and a pale inner ring.
inline constexpr QRgb walletCoinLight = 0xFFFFD36B;
inline constexpr QRgb walletCoinDeep = 0xFFFF9F1A;
inline constexpr QRgb walletCoinRim = 0xFFE07B00;
inline constexpr QRgb walletCoinRing = 0xFFFFF1C9;
// The dark balance card and its translucent refresh button.
inline constexpr QRgb walletBalanceCardStart = 0xFF23272F;
inline constexpr QRgb walletBalanceCardEnd = 0xFF14161A;
inline constexpr QRgb walletBalanceCaption = 0xFFB8BCC6;
inline constexpr QRgb walletBalanceButton = 0x1EFFFFFF;
inline constexpr QRgb walletBalanceButtonHover = 0x33FFFFFF;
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
