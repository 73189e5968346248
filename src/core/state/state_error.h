#pragma once
// The session's failure type lives in utils/ so that the layers below the
// state layer (the platform facade) can raise it without including state/.

#include "core/utils/state_error.h"
