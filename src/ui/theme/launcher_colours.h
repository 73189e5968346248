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
// (end of profile colours)

// ---- Screenshot gallery ---------------------------------------------------------------------
// (end of gallery colours)

// ---- Friends --------------------------------------------------------------------------------
// (end of friends colours)

// ---- Moderation -----------------------------------------------------------------------------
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
