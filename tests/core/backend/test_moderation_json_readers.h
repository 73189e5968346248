#pragma once

// Declared apart from the cases: moc cannot lex some of their JSON fixtures.

#include <QObject>

class ModerationJsonReadersTest : public QObject {
    Q_OBJECT

private slots:
    void emptyVersionIdTakesTheFallbackNotTheLaterKeys();
    void submissionDates_data();
    void submissionDates();
    void changesFromSnapshots();
    void explicitChanges();
    void developerAndGame();
    void summaryCounts();
    void newGameAndLaunchRules();
    void launchDescriptorMatching();
    void asLauncherGame();
};
