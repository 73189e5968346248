#pragma once
// Placeholder; the platform layer grows here.
