#include "GAttributeCompositeIterator.h"

#include "GAttributeComposite.h"
#include "RWBoundsErr.h"

#include <string>

GAttributeCompositeIterator::GAttributeCompositeIterator(GAttributeComposite& composite) noexcept
    : composite_(&composite)
{
}

GAttributeCompositeIterator::~GAttributeCompositeIterator() = default;

void GAttributeCompositeIterator::checkPosition() const
{
    if (index_ < 0 || static_cast<std::size_t>(index_) >= composite_->children_.size())
        throw RWBoundsErr("GAttributeCompositeIterator: no current child at index " + std::to_string(index_));
}

GObject* GAttributeCompositeIterator::key() const
{
    checkPosition();
    return composite_->children_[static_cast<std::size_t>(index_)].get();
}

void GAttributeCompositeIterator::replaceCurrent(GObject* object)
{
    checkPosition();
    if (!object || object == composite_)
        return;
    auto* attribute = dynamic_cast<GAttribute*>(object);
    if (!attribute) {
        GCountedPtr refused(object);
        return;
    }
    composite_->setChild(static_cast<std::size_t>(index_), attribute);
}

int GAttributeCompositeIterator::operator()()
{
    ++index_;
    if (index_ >= 0 && static_cast<std::size_t>(index_) < composite_->children_.size())
        return 1;
    index_ = -1;
    return 0;
}

void GAttributeCompositeIterator::reset()
{
    index_ = -1;
}
