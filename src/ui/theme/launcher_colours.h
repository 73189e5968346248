#pragma once
// Every colour a screen paints with, named by its role. Screens take their
// colours from here (through launcher_theme.h), never as literals.

#include <QRgb>

namespace velmoro::theme {

// ---- Shared by several areas ----------------------------------------------------------------
// Page subtitles and other quieter grey text.
inline constexpr QRgb subtleText = 0xFF7A7A85;
// A page opened over the narrow window (the store): behind its cards.
inline constexpr QRgb mobilePageBackground = 0xFFF2F3F7;
// (end of shared colours)

// ---- Home shell: frame, sidebar, catalogue, game cards, download overlay --------------------
// The shell's dark text and line icons, its grey labels and idle icons, its quieter grey text and its hairlines.
inline constexpr QRgb homeInk = 0xFF1D1D24;
inline constexpr QRgb homeMutedInk = 0xFF8D8D96;
inline constexpr QRgb homeDivider = 0xFFE9E9EF;
// Sidebar: entries, refresh button, balance and user tiles, sign-out button.
inline constexpr QRgb navItemHover = 0xFFF4F4F7;
inline constexpr QRgb refreshButtonBorder = 0xFFD5D5DD;
inline constexpr QRgb balanceTileFill = 0xFFFFF3DC;
inline constexpr QRgb balanceCoinFill = 0xFFFFB52E;
inline constexpr QRgb balanceCoinRing = 0xFFE08600;
inline constexpr QRgb topUpPlusInk = 0xFFFFFFFF;
inline constexpr QRgb userTileFill = 0xFFF1F1F5;
inline constexpr QRgb userAvatarLoading = 0xFFE4E4EA;
inline constexpr QRgb userAvatarFill = 0xFFFFD79A;
inline constexpr QRgb userAvatarInk = 0xFF9A5A00;
inline constexpr QRgb signOutBorder = 0xFFDADAE2;
inline constexpr QRgb signOutDisabledText = 0xFFB0B0B8;
// The narrow header: its gradient, back button and balance pill (alpha set as pressed).
inline constexpr QRgb mobileHeaderGold = 0xFFFFB52E;
inline constexpr QRgb mobileHeaderOrange = 0xFFFF8A00;
inline constexpr QRgb mobileHeaderPillTint = 0xFFFFFFFF;
inline constexpr QRgb mobileBackInk = 0xFFFFFFFF;
inline constexpr QRgb mobileBackFill = 0x38FFFFFF;
// Game cards: surface, cover stand-ins, counters and the publication pills.
inline constexpr QRgb gameCardSurface = 0xFFFFFFFF;
inline constexpr QRgb gameCardHover = 0xFFFFFBF2;
inline constexpr QRgb gameCardCoverLoading = 0xFFECEDF1;
inline constexpr QRgb gameCoverInitial = 0xDCFFFFFF;
inline constexpr QRgb gameCardCounterText = 0xFF5D6473;
inline constexpr QRgb gameCardBadgeShadow = 0x1E000000;
inline constexpr QRgb gamePublishedFill = 0xFFE7F8EE;
inline constexpr QRgb gamePublishedText = 0xFF168A45;
inline constexpr QRgb gamePrivateFill = 0xFFFFF0D7;
inline constexpr QRgb gamePrivateText = 0xFF9A5A00;
inline constexpr QRgb gameUnpublishedFill = 0xFFECEEF3;
inline constexpr QRgb gameUnpublishedText = 0xFF5D6473;
// Catalogue: the border of the search box, the empty cards and the tiles; the tiles' count pills.
inline constexpr QRgb catalogCardBorder = 0xFFE7E7EE;
inline constexpr QRgb catalogPillFill = 0xFFF0F0F4;
inline constexpr QRgb catalogPillSelected = 0x46FFFFFF;
// Download overlay: the frosted cards, their icon boxes and the cancel button.
inline constexpr QRgb overlayCardShadow = 0x28000000;
inline constexpr QRgb downloadCardTint = 0xDBFFFFFF;
inline constexpr QRgb downloadCardBorder = 0xFFECECF1;
inline constexpr QRgb downloadIconFill = 0xFFFFF0D7;
inline constexpr QRgb downloadCancelText = 0xFFE53935;
inline constexpr QRgb downloadProgressTrack = 0xFFE9E9EE;
inline constexpr QRgb runningCardTint = 0xEBFFF8E8;
inline constexpr QRgb runningCardBorder = 0xFFFFC95C;
inline constexpr QRgb runningIconInk = 0xFFFFFFFF;
inline constexpr QRgb runningChevronFill = 0x00000000;
inline constexpr QRgb runningChevronInk = 0xFF9A5A00;
// The game's failure notice.
inline constexpr QRgb failureScrim = 0x8C0C0E12;
inline constexpr QRgb failureTitleText = 0xFF1F2329;
inline constexpr QRgb failureDetailsText = 0xFF3A3F48;
inline constexpr QRgb failureFolderAction = 0xFFFF8A00;
// (end of home colours)

// ---- Welcome, sign-in and registration ------------------------------------------------------
// Welcome: the frosted panels, their texts (alpha set per text) and the buttons.
inline constexpr QRgb welcomePanelTint = 0x1EFFFFFF;
inline constexpr QRgb welcomePanelEdge = 0x40FFFFFF;
inline constexpr QRgb welcomeTextInk = 0xFFFFFFFF;
// The drop shadow takes the colour without its alpha: the glow is opaque.
inline constexpr QRgb welcomePrimaryGlow = 0xFF5F7CFF;
inline constexpr QRgb welcomePrimaryStart = 0xFF5F7CFF;
inline constexpr QRgb welcomePrimaryEnd = 0xFF7A24F2;
inline constexpr QRgb welcomeSecondaryFill = 0x1FFFFFFF;
inline constexpr QRgb welcomeSecondaryHover = 0x2EFFFFFF;
inline constexpr QRgb welcomeSecondaryEdge = 0x3DFFFFFF;
// The launcher's drop-down lists (the welcome language, settings and date lists).
inline constexpr QRgb listPopupBackground = 0xFF4A236D;
inline constexpr QRgb listPopupBorder = 0x2DFFFFFF;
inline constexpr QRgb listPopupCurrent = 0x23FFFFFF;
inline constexpr QRgb authFooterLinkText = 0xE6FFFFFF;
// (end of auth colours)

// ---- The UI kit, the application root and the windows ---------------------------------------
// The start screens: backdrop shade, card and its softer text.
inline constexpr QRgb startShadeTop = 0x22000000;
inline constexpr QRgb startShadeBottom = 0x99000000;
inline constexpr QRgb startCardFill = 0xB8160D2C;
inline constexpr QRgb startCardEdge = 0x33FFFFFF;
inline constexpr QRgb startSoftText = 0xDDFFFFFF;
// The connection error: its offline badge and the framed advice.
inline constexpr QRgb offlineBadgeFill = 0x33FF6B6B;
inline constexpr QRgb offlineBadgeInk = 0xFFFF8A80;
inline constexpr QRgb connectionAdviceBorder = 0x3FFFFFFF;
inline constexpr QRgb connectionAdviceFill = 0x0FFFFFFF;
// The window frame: title bars and caption buttons.
inline constexpr QRgb darkTitleBarBackground = 0xE6241543;
inline constexpr QRgb darkTitleBarBorder = 0x22FFFFFF;
inline constexpr QRgb lightTitleBarBorder = 0x16000000;
inline constexpr QRgb lightTitleBarInk = 0xFF252631;
inline constexpr QRgb captionCloseHover = 0xFFE81123;
inline constexpr QRgb captionClosePressed = 0xFFB40F1E;
inline constexpr QRgb darkCaptionHover = 0x1EFFFFFF;
inline constexpr QRgb darkCaptionPressed = 0x2EFFFFFF;
inline constexpr QRgb lightCaptionHover = 0x12000000;
inline constexpr QRgb lightCaptionPressed = 0x1E000000;
// The sign-in kit: cover tint, brand subtitle, fields, button glow and banners.
inline constexpr QRgb authCoverTintStart = 0xBE080514;
inline constexpr QRgb authCoverTintMiddle = 0x6E140A2E;
inline constexpr QRgb authCoverTintEnd = 0xAA080514;
inline constexpr QRgb authBrandSubtitle = 0xDBFFFFFF;
inline constexpr QRgb authFieldText = 0xFF1C1D26;
inline constexpr QRgb authFieldInvalidBorder = 0xFFFF5C6C;
inline constexpr QRgb authFieldPlaceholder = 0xFF9A9CA8;
inline constexpr QRgb authFieldShadow = 0x46000000;
inline constexpr QRgb authFieldErrorText = 0xFFD93545;
inline constexpr QRgb authFieldErrorChip = 0xEBFFFFFF;
// The drop shadow takes the colour without its alpha: the glow is opaque.
inline constexpr QRgb authButtonGlow = 0xFF6718E9;
inline constexpr QRgb authBannerText = 0xFF2B1A22;
inline constexpr QRgb authNoticeFill = 0xFFECEBFF;
inline constexpr QRgb authNoticeBorder = 0xFF8E84FF;
inline constexpr QRgb authNoticeIcon = 0xFF524CE0;
inline constexpr QRgb authSuccessFill = 0xFFE1F8EE;
inline constexpr QRgb authSuccessBorder = 0xFF35C78E;
inline constexpr QRgb authSuccessIcon = 0xFF25A874;
inline constexpr QRgb authErrorFill = 0xFFFFE8EA;
inline constexpr QRgb authErrorBorder = 0xFFFF7C88;
inline constexpr QRgb authErrorIcon = 0xFFE53946;
// Dialog layers, snack bars and the notification window.
inline constexpr QRgb layerCardShadow = 0x0A000000;
inline constexpr QRgb layerDisabledFill = 0xFFE2E3E8;
inline constexpr QRgb layerDisabledText = 0xFF9A9CA5;
inline constexpr QRgb snackBarSurface = 0xFF2E2E38;
inline constexpr QRgb notificationBodyText = 0xFFD5D8E0;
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
// The store page's bars' edges, its scroll bar, its icon buttons' hover and the dialog's surface.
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
// The friends' orange, ink, grey texts, online green and outlines.
inline constexpr QRgb friendsOrange = 0xFFFF8500;
inline constexpr QRgb friendsInk = 0xFF1D1D24;
inline constexpr QRgb friendsMutedText = 0xFF8D8D96;
inline constexpr QRgb friendsOnline = 0xFF22A55B;
inline constexpr QRgb friendsOfflineDot = 0xFFB4B4BC;
inline constexpr QRgb friendsOutline = 0xFFE2E2EA;
inline constexpr QRgb friendsPressedShade = 0x0E000000;
// The list: rows, tabs and chips, search box and the error line.
inline constexpr QRgb friendsRowSurface = 0xFFFFFFFF;
inline constexpr QRgb friendsRowHover = 0xFFFFFBF5;
inline constexpr QRgb friendsRowBorder = 0xFFE9E9EF;
inline constexpr QRgb friendsTabSelected = 0xFFFFE7C7;
inline constexpr QRgb friendsChipText = 0xFF4A4A55;
inline constexpr QRgb friendsChipBorder = 0xFFE4E4EA;
inline constexpr QRgb friendsSearchBorder = 0xFFE7E7EE;
inline constexpr QRgb friendsErrorLineFill = 0xFFFDECEE;
inline constexpr QRgb friendsErrorText = 0xFFB3261E;
inline constexpr QRgb friendsInviteSnack = 0xFF2B2F33;
// A friend's profile.
inline constexpr QRgb friendsProfileBackground = 0xFFF2F3F7;
inline constexpr QRgb friendsBackButtonFill = 0x6E000000;
inline constexpr QRgb friendsDivider = 0xFFE6E6EC;
inline constexpr QRgb friendsHeroCoverStart = 0xFFFFA12B;
inline constexpr QRgb friendsHeroCoverEnd = 0xFFFFD278;
inline constexpr QRgb friendsHeroCoverFailed = 0xFFFFB54A;
inline constexpr QRgb friendsHeroAvatarShadow = 0x1E000000;
inline constexpr QRgb friendsHeroAvatarLoading = 0xFFE9E9EE;
// (end of friends colours)

// ---- Moderation -----------------------------------------------------------------------------
// The moderation screens: texts, cards, badges, the launch banner and the error strip.
inline constexpr QRgb moderationInk = 0xFF252730;
inline constexpr QRgb moderationSecondaryText = 0xFF555862;
inline constexpr QRgb moderationMutedText = 0xFF6B6E78;
inline constexpr QRgb moderationCardBorder = 0xFFE1E3E8;
inline constexpr QRgb moderationBadgeFill = 0xFFF0F1F4;
inline constexpr QRgb moderationAccentInk = 0xFF8A4B00;
inline constexpr QRgb moderationPlaceholderFill = 0xFFE8E9ED;
inline constexpr QRgb moderationErrorInk = 0xFFB3261E;
inline constexpr QRgb moderationDisabledInk = 0xFF9A9DA6;
inline constexpr QRgb moderationApprove = 0xFF177447;
inline constexpr QRgb moderationUpdateBadgeFill = 0xFFFFEEC9;
inline constexpr QRgb moderationUpdateBadgeInk = 0xFF8A5700;
inline constexpr QRgb moderationAccentFill = 0xFFFFE3BF;
inline constexpr QRgb moderationOrange = 0xFFFF8A00;
inline constexpr QRgb moderationRowHover = 0xFFFCFCFD;
inline constexpr QRgb moderationNewBadgeFill = 0xFFF2E8FA;
inline constexpr QRgb moderationNewBadgeInk = 0xFF6F3FA1;
inline constexpr QRgb moderationHairline = 0xFFE7E8EC;
inline constexpr QRgb moderationDisabledFill = 0xFFE6E7EB;
inline constexpr QRgb moderationRowBorder = 0xFFE0E2E7;
inline constexpr QRgb moderationApproveDisabled = 0xFFB9C9C0;
inline constexpr QRgb moderationDisabledAccentInk = 0xFFA3A6AE;
inline constexpr QRgb moderationBeforeText = 0xFF9C3A45;
inline constexpr QRgb moderationBannerIcon = 0xFF9A6000;
inline constexpr QRgb moderationMessageIcon = 0xFF8A8D96;
inline constexpr QRgb moderationTextButtonHover = 0x14FF8A00;
inline constexpr QRgb moderationBannerFill = 0xFFFFF4DC;
inline constexpr QRgb moderationBannerBorder = 0xFFF1C675;
inline constexpr QRgb moderationBannerTitle = 0xFF3D2A0A;
inline constexpr QRgb moderationBannerText = 0xFF6E5731;
inline constexpr QRgb moderationInlineErrorText = 0xFF8C1D18;
inline constexpr QRgb moderationInlineErrorFill = 0xFFFFF0F2;
inline constexpr QRgb moderationInlineErrorBorder = 0xFFF1BCC4;
inline constexpr QRgb moderationOutlineButtonBorder = 0xFFC9CCD4;
inline constexpr QRgb moderationOutlineButtonHover = 0xFFF4F5F7;
// (end of moderation colours)

// ---- Messenger ------------------------------------------------------------------------------
// Text and line icons: body text, secondary lines, the bubbles' clock and status lines.
inline constexpr QRgb messengerText = 0xFF1B1D21;
inline constexpr QRgb messengerMutedText = 0xFF6B717A;
inline constexpr QRgb messengerBubbleMutedText = 0xFF7A8088;
// Failed sends, the dialog list's error line and the action sheet's delete entry.
inline constexpr QRgb messengerDanger = 0xFFD32F2F;
// Text and glyphs on a filled accent: the send button, Join, unread badges, the verified tick.
inline constexpr QRgb messengerOnAccent = 0xFFFFFFFF;
inline constexpr QRgb messengerOnAccentSending = 0x78FFFFFF;
// The reply and pin accent: quote bars, the reply preview's edge, the pin and reply icons.
inline constexpr QRgb messengerQuoteAccent = 0xFFF98A00;
inline constexpr QRgb messengerDisabledGlyph = 0xFFB0B4BA;
inline constexpr QRgb messengerEmptyGlyph = 0xFF9AA0A8;
// The dialogs and chat panels, their borders and the lines inside them.
inline constexpr QRgb messengerPanel = 0xFFFFFFFF;
inline constexpr QRgb messengerPanelBorder = 0xFFE1E3E6;
inline constexpr QRgb messengerDivider = 0xFFE6E8EB;
inline constexpr QRgb messengerWindowButtonBorder = 0xFFC9CDD3;
// Dialog rows and the search above them.
inline constexpr QRgb messengerDialogRow = 0xFFFFFFFF;
inline constexpr QRgb messengerDialogRowHover = 0xFFF7F8F9;
inline constexpr QRgb messengerDialogRowSelected = 0xFFFFF4D6;
inline constexpr QRgb messengerUnreadBadge = 0xFFF9AF00;
inline constexpr QRgb messengerFieldBorder = 0xFFDADDE1;
inline constexpr QRgb messengerSearchBackground = 0xFFF6F7F8;
// The chat: its ground, the pinned bar, date chips and bubbles.
inline constexpr QRgb messengerChatBackground = 0xFFF4F5F7;
inline constexpr QRgb messengerPinnedBar = 0xFFFFF8E6;
inline constexpr QRgb messengerChipGround = 0xFFE4E6EA;
inline constexpr QRgb messengerBubbleMine = 0xFFFFE8C7;
inline constexpr QRgb messengerBubbleOthers = 0xFFFFFFFF;
inline constexpr QRgb messengerBubbleBorder = 0xFFE6E8EB;
inline constexpr QRgb messengerQuoteGround = 0x0E000000;
// Game-invite cards.
inline constexpr QRgb messengerInviteMine = 0xFFDDF5DF;
inline constexpr QRgb messengerInviteCardBorder = 0xFFE1E3E6;
inline constexpr QRgb messengerInviteIconWell = 0xFFE4E6EA;
inline constexpr QRgb messengerInviteGlyph = 0xFF5A6068;
inline constexpr QRgb messengerJoinAccepting = 0xFF9AA5FF;
// The composer.
inline constexpr QRgb messengerInputBackground = 0xFFFFFFFF;
inline constexpr QRgb messengerReplyPreview = 0xFFFFF6E5;
inline constexpr QRgb messengerInviteButton = 0xFFE8EBFF;
inline constexpr QRgb messengerInviteButtonDisabled = 0xFFF0F1F3;
inline constexpr QRgb messengerSendDisabled = 0xFFB8C0FF;
// Letter avatars.
inline constexpr QRgb messengerAvatarFill = 0xFFE4E6EA;
inline constexpr QRgb messengerAvatarInk = 0xFF4A4F57;
// The message action sheet.
inline constexpr QRgb messengerSheetScrim = 0x6E0C0E14;
inline constexpr QRgb messengerSheetSurface = 0xFFFFFFFF;
inline constexpr QRgb messengerSheetEntryHover = 0xFFF1F2F4;
inline constexpr QRgb messengerSheetIcon = 0xFF4A4F57;
// The new-dialog, conference and edit dialogs.
inline constexpr QRgb messengerSegment = 0xFFFFFFFF;
inline constexpr QRgb messengerPickedChip = 0xFFEEF0FF;
inline constexpr QRgb messengerCreateDisabled = 0xFFB8BEF5;
inline constexpr QRgb messengerSaveDisabled = 0xFFE2E3E8;
inline constexpr QRgb messengerSaveDisabledText = 0xFF9A9CA5;
inline constexpr QRgb messengerFriendTileSelected = 0xFFFFF6D5;
inline constexpr QRgb messengerPlayingText = 0xFF1E9E4A;
// (end of messenger colours)

} // namespace velmoro::theme
