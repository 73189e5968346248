#include "core/utils/velmoro_error.h"

namespace velmoro {

VelmoroError::VelmoroError(const QString &message)
    : VelmoroError(message, message)
{}

VelmoroError::VelmoroError(const QString &message, const QString &text)
    : std::runtime_error(text.toStdString())
    , m_message(message)
{}

// Out of line, so the type's vtable and type information live in one object.
VelmoroError::~VelmoroError() = default;

} // namespace velmoro
