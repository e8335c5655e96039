#include "ui/widgets/ZKStackView.h"

Ref<ZKStackView> ZKStackView::create(CGRect frame) {
  auto view = std::make_shared<ZKStackView>(frame);
  view->distributedLayoutArrangement_ = std::make_shared<_ZKStackViewDistributedLayoutArrangement>(view);
  view->alignedLayoutArrangement_ = std::make_shared<_ZKStackViewAlignedLayoutArrangement>(view);
  return view;
}

Ref<ZKStackView> ZKStackView::initWithArrangedSubviews(const std::vector<Ref<UIView>>& views) {
  Ref<ZKStackView> stack = create(CGRectZero);
  for (const Ref<UIView>& view : views) stack->addArrangedSubview(view);
  return stack;
}

void ZKStackView::addArrangedSubview(const Ref<UIView>&) {}
void ZKStackView::removeArrangedSubview(const Ref<UIView>&) {}
void ZKStackView::insertArrangedSubview(const Ref<UIView>&, uint64_t) {}
