namespace velmoro::testing { int supportAnchor = 0; }
