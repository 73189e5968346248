#pragma once

// The platform web site's support page, carried verbatim by two texts (and so
// by their catalogue keys): it stays the same in every language.
#define VELMORO_SUPPORT_PAGE_ADDRESS "https://velmoro.net/support"
