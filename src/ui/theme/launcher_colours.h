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
// (end of messenger colours)

} // namespace velmoro::theme
