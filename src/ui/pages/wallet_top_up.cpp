#include "ui/pages/wallet_top_up.h"

namespace velmoro {

QCoro::Task<> showOrmelTopUpModal(QWidget *, SessionController &) { co_return; }

QCoro::Task<> showAdaptiveMobileRoute(QWidget *, std::function<QWidget *(QWidget *)>) { co_return; }

} // namespace velmoro
