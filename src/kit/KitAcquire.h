#pragma once
// The kit's acquisition calls, over SANE. A "source" is a SANE device; its name is kept
// whole, however long network device names get.
#include "KitBitmap.h"
#include "KitStatus.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

struct KitTwainSource {
    std::string name;   // the SANE device name, e.g. "test:0"
    std::string vendor;
    std::string model;
    std::string type;
};

// Acquisition flags.
namespace kit {
constexpr int AcquireNative = 4; // meaningless on SANE
constexpr int AcquireUi = 1;     // the device's own options are not shown here
constexpr int AcquireStatus = 2; // report progress through the callback
}

// Percent done; 1 goes on, anything else cancels with kit::ErrUserCancel.
using KitTwainProgress = std::function<int(int percent)>;
// The source dialog: shows the sources and sets `chosen`; returns 1 on OK.
using KitTwainChooser = std::function<int(QWidget* parent, const std::vector<KitTwainSource>& sources, int& chosen)>;

// 1 when SANE answers, 0 otherwise.
int KitTwainIsAvailable(QWidget* window);
// Every device SANE finds, for the source dialog's list.
int KitTwainListSources(std::vector<KitTwainSource>& sources);
// The dialog layer installs its chooser here; the kit itself has no widgets.
void KitTwainSetSourceChooser(KitTwainChooser chooser);
int KitTwainSelectSourceDialog(QWidget* window);
// The selected source, or the first device when none was selected.
int KitTwainGetSource(KitTwainSource& source);
int KitTwainSetSource(QWidget* window, const KitTwainSource& source, int flags);
// Scans one image from the selected source into `bitmap` (replacing it on success):
// line art as a 1-bit plane (black, white), grey as 8-bit grey or 16-bit deep grey,
// colour as 24 bits.
int KitTwainAcquire(QWidget* window, KitBitmap& bitmap, int flags, const KitTwainProgress& progress = {});
