/*
 * Lays out the icon beside two text lines, above an OK button, all in the constructor, and then
 * fixes the size of the box to that content.
 */
#include "app/about_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velmora::app {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("CAboutDlg");
    setWindowTitle(QString::fromUtf8("Velmoraのﾊﾞｰｼﾞｮﾝ情報"));
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(":/velmora/resources/velmora.svg").pixmap(48, 48));
    auto* lines = new QVBoxLayout;
    lines->addWidget(new QLabel(QString::fromUtf8("Velmora Version " VELMORA_VERSION), this));
    lines->addWidget(new QLabel(QString::fromUtf8("Quillon用プレイヤー"), this));
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(12);
    row->addLayout(lines);
    auto* buttons = new QDialogButtonBox(this);
    // The accept role makes the button box emit accepted for this button, and being the default
    // lets Enter press it too.
    buttons->addButton(QString::fromUtf8("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // Wide enough for its title as well as its lines: the title bar adds its icon and buttons
    // beside the text.
    constexpr int kTitleBarExtras = 160;
    // The size hint covers the layout's contents but not the title, so the title gets its own
    // minimum: one 200 pixels wide asks for 360.
    const int titleWidth = fontMetrics().horizontalAdvance(windowTitle()) + kTitleBarExtras;
    setFixedSize(std::max(sizeHint().width(), titleWidth), sizeHint().height());
}

}  // namespace velmora::app
