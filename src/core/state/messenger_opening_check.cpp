/*
 * Pairs two answers that may land in either order, an opening's page and a sign-in's list, and
 * gives a single verdict once both are in. began() starts the one record held, relyOn() marks it
 * as used by a sign-in, and landed() and listCame() each fill in their half and then call
 * checkIfComplete(). A call whose ticket is not the record's returns nothing and leaves the record
 * as it was.
 */
#include "core/state/messenger_opening_check.h"

#include <utility>

namespace velmoro {

namespace {

bool sameGap(const std::optional<MessengerChatGap> &a, const std::optional<MessengerChatGap> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->afterId == b->afterId && a->afterDate == b->afterDate && a->anywhere == b->anywhere;
}

} // namespace

bool MessengerOpeningVerdict::operator==(const MessengerOpeningVerdict &other) const
{
    return opening == other.opening && dialogId == other.dialogId && signInChecked == other.signInChecked
           && askAgain == other.askAgain && sameGap(gap, other.gap);
}

void MessengerOpeningCheck::began(qint64 dialogId, Generation::Ticket opening)
{
    // The whole record is replaced, so ended() for the earlier opening returns nothing after this.
    // An earlier page that was relied on gets its ask-again verdict only when ended() runs first.
    m_page = Page{dialogId, opening};
}

std::optional<Generation::Ticket> MessengerOpeningCheck::relyOn(qint64 dialogId, Generation::Ticket currentOpening)
{
    if (dialogId <= 0 || !m_page || m_page->dialogId != dialogId || m_page->opening != currentOpening)
        return std::nullopt;
    // Without this mark listCame() refuses the list, and ended() drops the page without a verdict.
    m_page->relied = true;
    return m_page->opening;
}

MessengerOpeningCheck::Verdict MessengerOpeningCheck::landed(Generation::Ticket opening,
                                                             const MessengerChatGap &afterNewest)
{
    if (!m_page || m_page->opening != opening)
        return std::nullopt;
    m_page->afterNewest = afterNewest;
    return checkIfComplete();
}

MessengerOpeningCheck::Verdict MessengerOpeningCheck::ended(Generation::Ticket opening)
{
    // A landed page stays in the record, still waiting for its list.
    if (!m_page || m_page->opening != opening || m_page->afterNewest)
        return std::nullopt;
    const Page page = *std::exchange(m_page, std::nullopt);
    // A sign-in that relied on it asked for the list alone.
    if (!page.relied)
        return std::nullopt;
    return MessengerOpeningVerdict{.opening = page.opening, .dialogId = page.dialogId, .askAgain = true};
}

MessengerOpeningCheck::Verdict MessengerOpeningCheck::listed(Generation::Ticket reliedOn,
                                                             const std::optional<QDateTime> &lastMessageAt)
{
    return listCame(reliedOn, false, lastMessageAt);
}

MessengerOpeningCheck::Verdict MessengerOpeningCheck::listUnknown(Generation::Ticket reliedOn)
{
    return listCame(reliedOn, true, std::nullopt);
}

MessengerOpeningCheck::Verdict MessengerOpeningCheck::listCame(Generation::Ticket reliedOn, bool unknown,
                                                               const std::optional<QDateTime> &last)
{
    // The ticket alone is not enough: the list counts only after relyOn() has accepted this
    // opening.
    if (!m_page || m_page->opening != reliedOn || !m_page->relied)
        return std::nullopt;
    m_page->listed = true;
    m_page->listUnknown = unknown;
    m_page->listedLast = last;
    return checkIfComplete();
}

MessengerOpeningCheck::Verdict MessengerOpeningCheck::checkIfComplete()
{
    if (!m_page || !m_page->afterNewest || !m_page->listed)
        return std::nullopt;
    const Page page = *std::exchange(m_page, std::nullopt);
    const MessengerChatGap &after = *page.afterNewest;
    // With a newest page message at 12:00:00, a listed time of 12:00:00 lacks nothing and 12:00:01
    // lacks something. A page without an id lacks any listed message, and its date is not
    // compared. A known list without a time lacks nothing, even when the page is empty.
    const bool lacks = page.listUnknown || (page.listedLast && (!after.afterId || *page.listedLast > after.afterDate));
    MessengerOpeningVerdict verdict{.opening = page.opening, .dialogId = page.dialogId, .signInChecked = true};
    if (lacks) {
        verdict.askAgain = true;
        // For an empty page the gap is set but carries no id, whereas ended() leaves the gap
        // unset.
        verdict.gap = after;
    }
    return verdict;
}

MessengerChatGap MessengerOpeningCheck::afterNewestOf(const QList<MessengerMessage> &page)
{
    // The first of equal dates wins, as the page lists them.
    MessengerChatGap after;
    for (const MessengerMessage &message : page) {
        // The missing id makes the first message count whatever its date. Dates 5, 7, 7 then
        // select the second message.
        if (!after.afterId || message.date() > after.afterDate) {
            after.afterId = message.id();
            after.afterDate = message.date();
        }
    }
    return after;
}

} // namespace velmoro
