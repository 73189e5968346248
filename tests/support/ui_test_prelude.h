#pragma once
// The UI tests' precompiled headers: the logic tests' and the widgets most
// screens' tests use.

#include "test_prelude.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
