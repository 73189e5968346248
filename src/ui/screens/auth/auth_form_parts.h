#pragma once
// What the sign-in and registration forms share: the column's order and
// spacing, how the session's error and busy state show on the banner and the
// button, and dropping the focus before a form is sent.

#include <QString>

#include <functional>
#include <initializer_list>

class QWidget;

namespace velmoro {

class AuthFooterLink;
class AuthGradientButton;
class AuthMessageBanner;
class SessionController;
class VelmoroAuthField;

namespace auth_form_parts {

// Fields in order, then the banner, the button and the footer link.
void layOutColumn(QWidget *form, std::initializer_list<QWidget *> fields, AuthMessageBanner *banner,
                  AuthGradientButton *submit, AuthFooterLink *footer);
// The banner shows the session's error; the button its label, the spinner while busy
// and `onPressed` otherwise.
void showSessionState(const SessionController &state, AuthMessageBanner *banner, AuthGradientButton *submit,
                      const QString &label, std::function<void()> onPressed);
// Takes the focus from a field of `screen` before its form is sent.
void releaseFocus(QWidget *screen);
// Gives the first empty field the focus (the first field when all are filled
// in), so typing goes to the form at once, whether the screen came by click or key.
void focusFirstEmpty(std::initializer_list<VelmoroAuthField *> fields);

} // namespace auth_form_parts
} // namespace velmoro
