/*
 * Helpers shared by the test classes: the suite registry, timer-driven handling of modal windows,
 * small generated media files and a silent output. The modal helpers poll every 20 ms from the
 * event loop, so they still run while a dialog's nested loop blocks the test.
 */
#include "test_support.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

#include "platform/audio_output.h"
#include "platform/wav_header.h"

namespace velmora::test {

std::vector<SuiteFactory>& Suites() {
    // Built on first use, because registrars in other source files run during static
    // initialisation in no fixed order between files.
    static std::vector<SuiteFactory> suites;
    return suites;
}

ModalCloser::ModalCloser(int ms) : left_(ms / 20) {
    QTimer::singleShot(20, this, &ModalCloser::Poll);
}

void ModalCloser::Poll() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // The message box test comes first because QMessageBox is itself a QDialog and would
        // otherwise be rejected, with its title recorded instead of its text.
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
    // Counts polls, not time: 5000 ms gives 250 tries. A false result from the callback keeps the
    // polling going.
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

QString WriteBmp(const QString& path, int width, int height, unsigned colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(colour));
    image.save(path, "BMP");
    return path;
}

QString WriteWav(const QString& path, int milliseconds) {
    const quint32 rate = 22050;
    // Multiplying first keeps the precision: 100 ms gives 2205 samples, or 4410 bytes at two per
    // sample.
    const quint32 samples = rate * static_cast<quint32>(milliseconds) / 1000;
    const quint32 dataBytes = samples * 2;
    const auto header = platform::WavHeader({.sampleRate = rate}, dataBytes);
    QByteArray wav(reinterpret_cast<const char*>(header.data()),
                   static_cast<qsizetype>(header.size()));
    wav.append(QByteArray(static_cast<qsizetype>(dataBytes), '\0'));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(wav);
    return path;
}

const media::MediaServices& SilentMedia() {
    // One static instance owns the output, so the returned reference stays valid across suites.
    static const media::OwnedMediaServices silent(platform::OpenAudioOutput("null"));
    return silent.services;
}

QString FreshFolder(const QString& name) {
    const QString path = QDir::tempPath() + "/velmora-app-test-" +
                         QString::number(QCoreApplication::applicationPid()) + "/" + name;
    // Asking again for the same name empties that folder; the process id keeps parallel runs
    // apart.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

}  // namespace velmora::test
