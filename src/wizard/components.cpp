// The component tree: the base group with its three shortcut items, the group's check box
// following its children, and the descriptions.
#include "resources/wizard_layout.h"
#include "wizard/wizard.h"

namespace qvx {
namespace {

// Base component k is the item k places after the first item named "基本组件"; -1 without one.
int base_component_index(const Control& tree, int k) {
  for (int i = 0; i < tree.tree_count(); ++i) {
    // The first match settles the answer, so a k that runs past the end gives -1 and no later item
    // is tried. With the base item at 0 and four items, k = 3 gives 3 and k = 4 gives -1.
    if (tree.tree_text(i) == wizard::kBaseComponents) return i + k < tree.tree_count() ? i + k : -1;
  }
  return -1;
}

// Climbs from item through its parents until tree_parent gives a negative index. An item does not
// count as below itself.
bool is_below(const Control& tree, int item, int ancestor) {
  for (int p = tree.tree_parent(item); p >= 0; p = tree.tree_parent(p)) {
    if (p == ancestor) return true;
  }
  return false;
}

}  // namespace

// On an empty tree this puts the base item at index 0 and its items from 1 on, the fixed indices
// set_initial_checks relies on.
void Wizard::fill_component_tree() {
  const Control tree = form_[wizard::kComponentTree];
  const int base = tree.tree_add(wizard::kBaseComponents, -1);
  for (std::string_view item : wizard::kComponentItems) tree.tree_add(item, base);
  tree.tree_expand(base);
}

void Wizard::set_initial_checks() {
  const Control tree = form_[wizard::kComponentTree];
  for (int i = 1; i <= 3; ++i) {
    // The size test comes first so that a short list is not read past its end: with two entries, i
    // = 3 is simply unticked.
    const bool ticked = static_cast<std::size_t>(i) <= state_.base_component_checks.size() &&
                        state_.base_component_checks[static_cast<std::size_t>(i) - 1] == "真";
    tree.set_tree_check(i, ticked ? 1 : 0);
  }
  const bool all = tree.tree_check(1) && tree.tree_check(2) && tree.tree_check(3);
  tree.set_tree_check(0, all ? 1 : 0);
}

void Wizard::on_check_changed(int item, int state) {
  const Control tree = form_[wizard::kComponentTree];
  const int count = tree.tree_count();
  tree.set_tree_check(item, state);
  for (int i = 0; i < count; ++i) {
    if (is_below(tree, i, item)) tree.set_tree_check(i, state);
  }
  const int parent = tree.tree_parent(item);
  if (parent < 0) return;
  std::vector<int> siblings;
  // Walks outward from item, whose new state is included, and stops at the first item with another
  // parent, so siblings must have adjacent indices.
  for (int i = item; i >= 0 && tree.tree_parent(i) == parent; --i) siblings.push_back(tree.tree_check(i));
  for (int i = item + 1; i < count && tree.tree_parent(i) == parent; ++i) siblings.push_back(tree.tree_check(i));
  const bool any_ticked = std::find(siblings.begin(), siblings.end(), 1) != siblings.end();
  const bool all_ticked = std::find(siblings.begin(), siblings.end(), 0) == siblings.end();
  // With a mix such as 1, 0, 1 neither branch runs and the parent keeps its state.
  if (!any_ticked) {
    tree.set_tree_check(parent, 0);
  } else if (all_ticked) {
    tree.set_tree_check(parent, 1);
  }
}

void Wizard::on_selection_changed() {
  const Control tree = form_[wizard::kComponentTree];
  const int selected = tree.tree_selected();
  for (int k = 1; k <= 3; ++k) {
    // With nothing selected and the component missing, both sides could be -1; the first test
    // keeps that from counting as a match.
    if (selected >= 0 && base_component_index(tree, k) == selected) {
      form_[wizard::kDescription].set_text(wizard::kComponentDescriptions[k - 1]);
    }
  }
}

int Wizard::base_component_check(int k) {
  const Control tree = form_[wizard::kComponentTree];
  const int index = base_component_index(tree, k);
  return index < 0 ? 0 : tree.tree_check(index);
}

std::array<int, 3> Wizard::component_choices() {
  return {base_component_check(1), base_component_check(2), base_component_check(3)};
}

}  // namespace qvx
