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
// (end of game colours)

// ---- Character page -------------------------------------------------------------------------
// (end of character colours)

// ---- Wallet and top-up ----------------------------------------------------------------------
// (end of wallet colours)

// ---- Profile, settings and image editing ----------------------------------------------------
// The app settings page and its language sheet.
inline constexpr QRgb settingsPageBackground = 0xFFF2F3F7;
inline constexpr QRgb settingsDivider = 0xFFEDEEF2;
inline constexpr QRgb settingsTitleText = 0xFF1D1F24;
// Muted text of the settings page and the profile's dialogs.
inline constexpr QRgb profileMutedText = 0xFF8D9099;
inline constexpr QRgb settingsCurrentLanguage = 0xFFFF8500;
inline constexpr QRgb settingsScrollHandle = 0xFFC9CBD3;
inline constexpr QRgb settingsSheetScrim = 0x6E000000;
inline constexpr QRgb settingsRowHover = 0xFFF4F5F8;
inline constexpr QRgb settingsLanguageBadge = 0xFFECEDF1;
inline constexpr QRgb settingsLanguageBadgeText = 0xFF4A4D55;
inline constexpr QRgb settingsEntryPressed = 0xFFF3F4F8;
inline constexpr QRgb settingsChevron = 0xFFB4B7C0;
// The tints of the settings entries' icons.
inline constexpr QRgb settingsIconAccount = 0xFF374BFF;
inline constexpr QRgb settingsIconLanguage = 0xFF0E9F8F;
inline constexpr QRgb settingsIconTerms = 0xFF5A5F95;
inline constexpr QRgb settingsIconPrivacy = 0xFF2E8B57;
inline constexpr QRgb settingsIconParental = 0xFFE8710A;
inline constexpr QRgb settingsIconPurchaseRules = 0xFFFF8500;
inline constexpr QRgb settingsIconLicence = 0xFF6718E9;
inline constexpr QRgb settingsIconCookies = 0xFF9C6B3E;
inline constexpr QRgb settingsIconSupport = 0xFF1E88E5;
inline constexpr QRgb settingsIconEmail = 0xFFEA445A;
// Cards and their parts on the profile page.
inline constexpr QRgb profileCardFill = 0xFFFFFFFF;
inline constexpr QRgb profileCardBorder = 0xFFE4E5EA;
inline constexpr QRgb profileBodyText = 0xFF4A4C55;
inline constexpr QRgb profileButtonDisabledFill = 0xFFD9DAE0;
inline constexpr QRgb profileButtonDisabledText = 0xFF8F919A;
// The launcher's own downloads on the profile page.
inline constexpr QRgb downloadsCancelHover = 0xFFFDECEE;
inline constexpr QRgb downloadsProgressTrack = 0xFFE6E7EC;
inline constexpr QRgb downloadsTaskCardFill = 0xFFF7F8FA;
inline constexpr QRgb downloadsIconTile = 0xFFFFF1D6;
inline constexpr QRgb downloadsReadyBox = 0xFFF1F2F5;
// The image crop dialog and its editor.
inline constexpr QRgb cropSidePanelFill = 0xFFF7F7F8;
inline constexpr QRgb cropSidePanelBorder = 0xFFE7E7EA;
inline constexpr QRgb cropTitleText = 0xFF1D1F24;
inline constexpr QRgb cropFileNameText = 0xFF1D1F24;
inline constexpr QRgb cropFileSizeText = 0xFF5F636B;
inline constexpr QRgb cropPreviewPlaceholder = 0xFFE7E7EA;
inline constexpr QRgb cropDialogScrim = 0x8A000000;
inline constexpr QRgb cropEditorBackground = 0xFF2A2C31;
inline constexpr QRgb cropEditorSpinner = 0xC8FFFFFF;
inline constexpr QRgb cropEditorShade = 0x7A000000;
inline constexpr QRgb cropEditorFrame = 0xE6FFFFFF;
// The profile's dialogs: fields, sections, buttons.
inline constexpr QRgb profileDialogAccentDisabled = 0xFFFFD389;
inline constexpr QRgb profileDialogFieldBorder = 0xFFDCDDE3;
inline constexpr QRgb profileDialogSectionBorder = 0xFFE9E9ED;
inline constexpr QRgb profileDialogSecondaryText = 0xFF5A5F95;
inline constexpr QRgb profileDialogSecondaryBorder = 0xFFB8BBC9;
inline constexpr QRgb profileDialogTitleText = 0xFF1D1F2A;
inline constexpr QRgb profileDialogSubtitleText = 0xFF70737F;
inline constexpr QRgb profileDialogFieldFocused = 0xFFCC8400;
inline constexpr QRgb profileDialogFieldDisabledLabel = 0xFFA9ABB4;
inline constexpr QRgb profileDialogFieldDisabledFill = 0xFFF6F6F8;
inline constexpr QRgb profileDialogChevron = 0xFF5A5F6E;
inline constexpr QRgb profileDialogDisabledInk = 0xFFB9BBC4;
inline constexpr QRgb profileDialogCloseHover = 0x12000000;
inline constexpr QRgb profileDialogCloseInk = 0xFF2B2D38;
inline constexpr QRgb profileDialogCancelHover = 0xFFF1F2F6;
inline constexpr QRgb profileDialogSecondaryHover = 0xFFF6F6FA;
inline constexpr QRgb profileDialogSecondaryPressed = 0xFFECECF3;
inline constexpr QRgb profileDialogSecondaryDisabledText = 0xFFAEB0C4;
inline constexpr QRgb profileDialogSecondaryDisabledBorder = 0xFFDDDEE6;
inline constexpr QRgb profileDialogComboDisabledText = 0xFF9A9CA6;
// The profile page: its text, accents and the cover and avatar.
inline constexpr QRgb profileInk = 0xFF1D1E24;
inline constexpr QRgb profileGrey = 0xFF8D8F99;
inline constexpr QRgb profileGreen = 0xFF14C93F;
inline constexpr QRgb profileDivider = 0xFFECEDF1;
inline constexpr QRgb profileSecondaryButton = 0xFFDCE6FF;
inline constexpr QRgb profileOnCoverText = 0xFFFFFFFF;
inline constexpr QRgb profileCoverButton = 0x9614161C;
inline constexpr QRgb profileCoverButtonHover = 0xC814161C;
inline constexpr QRgb profileCoverButtonDisabled = 0x4614161C;
inline constexpr QRgb profileCoverButtonDisabledText = 0x78FFFFFF;
inline constexpr QRgb profileCoverShadeTop = 0x00000000;
inline constexpr QRgb profileCoverShadeBottom = 0x78000000;
inline constexpr QRgb profileAvatarShadow = 0x24000000;
inline constexpr QRgb profileAvatarFill = 0xFFFFE2A8;
inline constexpr QRgb profileFriendAvatarFill = 0xFFE4E5EA;
inline constexpr QRgb profileStatsInk = 0xFF5B5D66;
inline constexpr QRgb profileRowHover = 0x08000000;
inline constexpr QRgb downloadCancelledStatus = 0xFF8F919A;
// The profile settings editor.
inline constexpr QRgb profileSettingsRule = 0xFFE6E7EC;
inline constexpr QRgb profileSettingsScrim = 0x8A000000;
inline constexpr QRgb profileSettingsNoteText = 0xFF7B7E8A;
inline constexpr QRgb profileSettingsCoverShadeBottom = 0x55000000;
inline constexpr QRgb profileSettingsAvatarShadow = 0x32000000;
inline constexpr QRgb profileSwitchOffBorder = 0xFF9A9DA8;
inline constexpr QRgb profileSwitchOffTrack = 0xFFE3E4EA;
inline constexpr QRgb profileSwitchOffKnob = 0xFF7A7D88;
// (end of profile colours)

// ---- Screenshot gallery ---------------------------------------------------------------------
inline constexpr QRgb galleryText = 0xFF1F2329;
inline constexpr QRgb galleryMutedText = 0xFF80848C;
inline constexpr QRgb galleryBorder = 0xFFE1E2E6;
inline constexpr QRgb galleryButtonHover = 0xFFFFF7E8;
inline constexpr QRgb galleryButtonHoverOnDark = 0x1CFFFFFF;
inline constexpr QRgb galleryIconDisabled = 0xFF54565F;
inline constexpr QRgb galleryFilterChevron = 0xFF5D6473;
inline constexpr QRgb galleryGroupCountFill = 0xFFFFEBC7;
inline constexpr QRgb galleryGroupCountText = 0xFF9A5C00;
inline constexpr QRgb galleryTileExpandIcon = 0xFF8A8D96;
inline constexpr QRgb galleryImagePlaceholder = 0xFFE8E9EC;
inline constexpr QRgb galleryBrokenImageIcon = 0xFF9A9CA3;
inline constexpr QRgb galleryErrorFill = 0xFFFFF0F2;
inline constexpr QRgb galleryErrorBorder = 0xFFFFCCD3;
inline constexpr QRgb galleryErrorIcon = 0xFFD93246;
inline constexpr QRgb galleryErrorText = 0xFFB3261E;
// The game page's strip: its tiles' expand badge and name pill (68 % black), and the open-the-gallery button.
inline constexpr QRgb galleryStripBadge = 0xAA111217;
inline constexpr QRgb galleryStripNamePill = 0xAD000000;
inline constexpr QRgb galleryStripButtonText = 0xFF5B64A3;
inline constexpr QRgb galleryStripButtonBorder = 0xFFC9CBE0;
inline constexpr QRgb galleryStripButtonHover = 0xFFF4F5FB;
// The viewer: the scrim (72 % black) under its dark panel.
inline constexpr QRgb galleryViewerScrim = 0xB8000000;
inline constexpr QRgb galleryViewerPanel = 0xFF17181E;
inline constexpr QRgb galleryViewerRule = 0xFF303139;
inline constexpr QRgb galleryViewerFileNameText = 0xFFAAABB2;
inline constexpr QRgb galleryViewerTimeText = 0xFFB8BAC2;
// (end of gallery colours)

// ---- Friends --------------------------------------------------------------------------------
// (end of friends colours)

// ---- Moderation -----------------------------------------------------------------------------
// (end of moderation colours)

// ---- Messenger ------------------------------------------------------------------------------
// (end of messenger colours)

} // namespace velmoro::theme
