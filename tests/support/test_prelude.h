#pragma once
// The outside headers nearly every test parses, precompiled once for all the
// tests of a build. Only headers that do not change with our code: a header
// of ours here would rebuild every test whenever it changed.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <nlohmann/json.hpp>
