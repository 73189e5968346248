/*
 * Shared helpers for sign-in forms: one stacks the fields, banner, button and footer, one copies
 * the session's error and busy state into the banner and button, and two manage the keyboard
 * focus. They keep no state, so showSessionState() has to run again whenever the session changes.
 */
#include "ui/screens/auth/auth_form_parts.h"

#include "core/state/session_controller.h"
#include "core/state/state_error.h"
#include "ui/screens/auth/auth_footer_link.h"
#include "ui/widgets/auth_form_widgets.h"

#include <QApplication>
#include <QVBoxLayout>

namespace velmoro::auth_form_parts {

void layOutColumn(QWidget *form, std::initializer_list<QWidget *> fields, AuthMessageBanner *banner,
                  AuthGradientButton *submit, AuthFooterLink *footer)
{
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    for (QWidget *field : fields)
        column->addWidget(field);
    column->addWidget(banner);
    // Added to the column's own spacing of 14: 20 pixels above the button, and 18 between it and
    // the footer.
    column->addSpacing(6);
    column->addWidget(submit);
    column->addSpacing(4);
    column->addWidget(footer);
}

void showSessionState(const SessionController &state, AuthMessageBanner *banner, AuthGradientButton *submit,
                      const QString &label, std::function<void()> onPressed)
{
    const std::optional<QString> &error = state.errorMessage();
    if (error)
        banner->setMessage(state_error::screenText(*error));
    // Without an error the banner is hidden and its old text merely stays unseen.
    banner->setVisible(error.has_value());
    submit->setLabel(label);
    submit->setLoading(state.busy());
    // While busy a second press sends nothing.
    submit->setOnPressed(state.busy() ? std::function<void()>() : std::move(onPressed));
}

void releaseFocus(QWidget *screen)
{
    // Focus outside `screen` is left alone.
    if (QWidget *focused = QApplication::focusWidget(); focused && screen->isAncestorOf(focused))
        focused->clearFocus();
}

void focusFirstEmpty(std::initializer_list<VelmoroAuthField *> fields)
{
    // Only a zero-length text counts as empty; with a filled name and an empty password, the
    // password gets the focus.
    for (VelmoroAuthField *field : fields)
        if (field->text().isEmpty()) {
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
    // All filled in (saved sign-in data): the first, so that keys never act on nothing.
    if (fields.size() > 0)
        (*fields.begin())->setFocus(Qt::OtherFocusReason);
}

} // namespace velmoro::auth_form_parts
