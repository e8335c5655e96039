#pragma once

#include <GLES/gl.h>

#include "platform/graphics/CGGeometry.h"
#include "vxkit/VXTextSelectionMnemonicProvider.h"

class VXBitmap;

// Selection marks drawn with OpenGL ES into the current framebuffer, in the
// current projection (points, y up), every rectangle moved by `point`. The
// caller's context is current; on return the model-view matrix is as before,
// no array buffer is bound and the vertex array is off. A nil provider draws
// nothing.

// The filled rectangles of every highlighted selection.
void VXDrawBackgroundSelections(CGPoint point, VXTextSelectionMnemonicProvider* provider);
// The rectangles of every underline (their height is the line's thickness).
void VXDrawUnderlineSelections(CGPoint point, VXTextSelectionMnemonicProvider* provider);
// The handles of every highlighted selection: a 3-point line at its start and
// end rectangles when it includes them, each with the head image.
void VXDrawBackgroundSelectionPins(CGPoint point, VXTextSelectionMnemonicProvider* provider);

// A page as its layer shows it: the highlights, the page bitmap's texture
// (backing 5, flushed in the current context's share group) drawn opaque over
// the quad in `quadBuffer` (four vertices, a triangle strip), then the
// underlines and the handles.
void VXDrawPageWithSelections(VXBitmap& pageBitmap, GLuint quadBuffer, CGPoint point,
                              VXTextSelectionMnemonicProvider* provider);
// Fills the array buffer with the rectangle's quad: (minX, minY), (minX, maxY),
// (maxX, minY), (maxX, maxY), a triangle strip; a context is current.
void VXFillQuadBuffer(GLuint buffer, CGRect rect);

// The texture bitmap of an image, made once per image in the current context.
Ref<VXBitmap> VXOpenGLBackedBitmapFromUIImage(const Ref<UIImage>& image);
