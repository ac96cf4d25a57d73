/*
 * Describes the image preview to the record layer by pairing each field's name with a pointer to
 * the member that holds it.
 */
#pragma once

#include "records/record_fields.h"
#include "working_tree/actions/image_preview.h"

namespace vellumark {

constexpr auto record_description(records::Tag<ImagePreview>) {
  return records::describe<ImagePreview>("ImagePreview",
                                         records::field("mime_type", &ImagePreview::mime_type),
                                         records::field("bytes", &ImagePreview::bytes));
}

}  // namespace vellumark
