#pragma once
// Whether a sign-in of the live connection may rely on the open chat's
// opening page instead of asking for the chat again. The page may have been
// made before the connection listened, and a message posted in between
// reaches neither; the sign-in's list, made after the connection listened,
// tells whether there was one. These rules hold:
//
//   1. Only the latest opening's page is relied on, by a sign-in while that
//      opening is current and its page on its way or landed but unchecked.
//   2. A list counts for the page only when it comes for a sign-in that
//      relied on that very opening.
//   3. Once the page has landed and such a list is in, the verdict is given,
//      once, and the check ends. The page lacks messages when the list failed,
//      lacks the dialog, or names a last message newer than the page's newest
//      (equal is not newer; an empty page lacks any). Lacking, the chat is
//      asked for again from after the page's newest message. Whatever came
//      after the list was made came over the connection.
//   4. A page that fails, or is overtaken by a later opening, ends the check
//      unchecked. When a sign-in relied on it, the chat is asked for again
//      (nothing held to keep); else a sign-in still to come asks for it itself.
//   5. A verdict names its opening: it counts only while that one is current.
//
//   check.began(dialogId, opening);
//   if (const auto relied = check.relyOn(dialogId, currentOpening))   // ask for the list alone
//       apply(check.listed(*relied, lastMessageAt));                  // or listUnknown(*relied)
//   apply(check.landed(opening, MessengerOpeningCheck::afterNewestOf(page)));  // or ended(opening)

#include "core/models/messenger_message.h"
#include "core/state/generation.h"
#include "core/state/messenger_open_chat.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace velmoro {

struct MessengerOpeningVerdict {
    Generation::Ticket opening = 0;
    qint64 dialogId = 0;
    // The page was checked against the sign-in's list: the chat waits no longer for the sign-in.
    bool signInChecked = false;
    // The chat is to be asked for again ...
    bool askAgain = false;
    // ... lacking what may come after this point (none: nothing held to keep).
    std::optional<MessengerChatGap> gap;

    bool operator==(const MessengerOpeningVerdict &other) const;
};

class MessengerOpeningCheck {
public:
    using Verdict = std::optional<MessengerOpeningVerdict>;

    // A new opening's page is asked for: any earlier one is forgotten.
    void began(qint64 dialogId, Generation::Ticket opening);
    // A sign-in with nothing noted missed: the opening it relies on, if its page may stand in for the chat.
    std::optional<Generation::Ticket> relyOn(qint64 dialogId, Generation::Ticket currentOpening);
    // The page landed for its opening, while current; `afterNewest` from afterNewestOf().
    Verdict landed(Generation::Ticket opening, const MessengerChatGap &afterNewest);
    // The page failed or was overtaken; a page that landed is not affected.
    Verdict ended(Generation::Ticket opening);
    // The list of a sign-in that relied on `reliedOn`: the dialog's last message time (none: no messages) ...
    Verdict listed(Generation::Ticket reliedOn, const std::optional<QDateTime> &lastMessageAt);
    // ... or the list failed, or lacks the dialog.
    Verdict listUnknown(Generation::Ticket reliedOn);

    // A page is on its way or landed and not yet checked.
    bool pending() const { return m_page.has_value(); }
    // The point after a page's newest message (none held: no id).
    static MessengerChatGap afterNewestOf(const QList<MessengerMessage> &page);

private:
    struct Page {
        qint64 dialogId = 0;
        Generation::Ticket opening = 0;
        bool relied = false;
        std::optional<MessengerChatGap> afterNewest; // set once landed
        bool listed = false;
        bool listUnknown = false;
        std::optional<QDateTime> listedLast;
    };
    Verdict listCame(Generation::Ticket reliedOn, bool unknown, const std::optional<QDateTime> &last);
    Verdict checkIfComplete();

    std::optional<Page> m_page;
};

} // namespace velmoro
