// The unit that the shared precompiled header of the tests is built with.

// The sanitizer build runs every Q_ASSERT, ours and Qt's inline ones.
#if defined(__SANITIZE_ADDRESS__) && defined(QT_NO_DEBUG) && !defined(QT_FORCE_ASSERTS)
#error "the sanitizer build must keep Q_ASSERT (QT_FORCE_ASSERTS)"
#endif
