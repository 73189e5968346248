// Keeps velmoro_core non-empty until the first real sources land.
namespace velmoro { int coreLibraryAnchor = 0; }
