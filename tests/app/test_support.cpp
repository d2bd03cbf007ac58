#include "test_support.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

namespace velmora::test {

std::vector<SuiteFactory>& Suites() {
    static std::vector<SuiteFactory> suites;
    return suites;
}

ModalCloser::ModalCloser(int ms) : left_(ms / 20) {
    QTimer::singleShot(20, this, &ModalCloser::Poll);
}

void ModalCloser::Poll() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            text_ = box->text();
            seen_ = true;
            box->accept();
            return;
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            text_ = dialog->windowTitle();
            seen_ = true;
            dialog->reject();
            return;
        }
    }
    if (--left_ > 0) {
        QTimer::singleShot(20, this, &ModalCloser::Poll);
    }
}

void WhenModal(const std::function<bool(QWidget*)>& act, int ms) {
    auto* poll = new QTimer(qApp);
    auto left = std::make_shared<int>(ms / 20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, left] {
        QWidget* modal = QApplication::activeModalWidget();
        if ((modal != nullptr && act(modal)) || --*left <= 0) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(20);
}

QString FreshFolder(const QString& name) {
    const QString path = QDir::tempPath() + "/velmora-app-test-" +
                         QString::number(QCoreApplication::applicationPid()) + "/" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

}  // namespace velmora::test
