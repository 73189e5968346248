#include "core/state/session_controller.h"

namespace velmoro {

QCoro::Task<> SessionController::refreshWalletBalance() { co_return; }
QCoro::Task<QList<LauncherTopUpPackage>> SessionController::loadTopUpPackages() { co_return {}; }
QUrl SessionController::topUpCheckoutUri(const LauncherTopUpPackage &) const { return {}; }
std::optional<StoreProductPrice> SessionController::storePriceFor(const LauncherTopUpPackage &) const { return std::nullopt; }
bool SessionController::canModerate() const { return false; }
QCoro::Task<> SessionController::refreshModerationQueue(bool) { co_return; }
QCoro::Task<ModerationReview> SessionController::fetchModerationReview(ModerationReview item) { co_return item; }
QCoro::Task<std::optional<LauncherWorldGenerationRequest>> SessionController::launchModerationReview(ModerationReview, std::optional<QString>, std::optional<QString>) { co_return std::nullopt; }
QCoro::Task<> SessionController::loadWalletBalance() { co_return; }
QString SessionController::moderationFailureMessage(const ModerationApiException &) const { return {}; }

} // namespace velmoro
