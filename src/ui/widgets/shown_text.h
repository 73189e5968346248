#pragma once
// The bounds of shown text live with the logic, which also writes them into
// the toast's hand-off file.
#include "core/state/shown_text.h"
