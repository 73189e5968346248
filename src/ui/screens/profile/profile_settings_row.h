#pragma once
// An entry of the profile page's list.

#include "ui/screens/profile/profile_page_parts.h"

#include <QAbstractButton>

namespace velmoro {

// One entry: icon tile, title, chevron and a divider unless last.
class ProfileSettingsRow : public QAbstractButton {
    Q_OBJECT
public:
    ProfileSettingsRow(ProfileGlyph glyph, QRgb tile, QWidget *parent = nullptr);
    void setLast(bool last)
    {
        m_last = last;
        update();
    }
    QSize sizeHint() const override { return {320, 50}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ProfileGlyph m_glyph;
    QRgb m_tile;
    bool m_last = false;
};

} // namespace velmoro
