/*
 * Holds the one view all callers share; setting it replaces every callback together.
 */
#include "install/install_view.h"

namespace qvx {
namespace {
InstallView g_view;
}

void set_install_view(InstallView view) { g_view = std::move(view); }

const InstallView& install_view() { return g_view; }

}  // namespace qvx
