#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "media/media_services.h"

namespace velmora::test {

// Test classes register themselves; the test program runs them all in one process.
using SuiteFactory = std::function<QObject*()>;
std::vector<SuiteFactory>& Suites();
struct RegisterSuite {
    explicit RegisterSuite(SuiteFactory factory) { Suites().push_back(std::move(factory)); }
};
#define VELMORA_TEST_SUITE(Class) \
    static ::velmora::test::RegisterSuite registered##Class([] { return new Class; })

// Closes the next modal box that appears within `ms`, pressing its default button, and records
// its text. Returns a handle whose text() is what the box said.
class ModalCloser : public QObject {
    Q_OBJECT
  public:
    explicit ModalCloser(int ms = 5000);
    QString text() const { return text_; }
    bool seen() const { return seen_; }

  private:
    void Poll();
    QString text_;
    bool seen_ = false;
    int left_;
};

// Runs `act` on the first modal window of type T that appears within `ms`.
void WhenModal(const std::function<bool(QWidget*)>& act, int ms = 5000);

// Small media made at test time: a BMP picture of one colour (0xRRGGBB) and a silent PCM WAV.
QString WriteBmp(const QString& path, int width, int height, unsigned colour);
QString WriteWav(const QString& path, int milliseconds);

// What the players of the tests play through: a null output, one for the test program.
const media::MediaServices& SilentMedia();

// A folder of its own under the test's temporary folder.
QString FreshFolder(const QString& name);

}  // namespace velmora::test
