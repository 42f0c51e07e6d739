// Share links: the input's bytes, deflated and in base64url, in the address's fragment, which a
// browser never sends to a server; after them, when an answer is being graded, the grade panel's
// fields as JSON, deflated the same way ("#input=…&grade=…"; base64url has no "&").
(function (root) {
  'use strict';

  const kPrefix = '#input=';

  async function streamThrough(bytes, transform) {
    const stream = new Blob([bytes]).stream().pipeThrough(transform);
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  function toBase64Url(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64Url(text) {
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  const kGrade = '&grade=';

  const packed = async (bytes) => toBase64Url(await streamThrough(bytes, new CompressionStream('deflate-raw')));
  const unpacked = (text) => streamThrough(fromBase64Url(text), new DecompressionStream('deflate-raw'));

  /// The fragment ("#input=…") that holds these bytes, and the grade panel's fields when given.
  async function fragmentOf(bytes, grade = null) {
    const input = kPrefix + await packed(bytes);
    if (grade === null) return input;
    return input + kGrade + await packed(new TextEncoder().encode(JSON.stringify(grade)));
  }

  // The fragment's input part and grade part (undefined when it has none).
  function partsOf(fragment) {
    const [input, grade] = fragment.slice(kPrefix.length).split(kGrade);
    return { input, grade };
  }

  /// The bytes a fragment holds; null when it holds no input; throws when it is damaged.
  async function bytesOf(fragment) {
    if (!fragment.startsWith(kPrefix)) return null;
    return unpacked(partsOf(fragment).input);
  }

  /// The grade panel's fields a fragment holds; null when it holds none; throws when damaged.
  async function gradeOf(fragment) {
    if (!fragment.startsWith(kPrefix)) return null;
    const { grade } = partsOf(fragment);
    if (grade === undefined) return null;
    const fields = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(await unpacked(grade)));
    if (fields === null || typeof fields !== 'object' || Array.isArray(fields)) {
      throw new Error('the grade part of the link is not a set of fields');
    }
    return fields;
  }

  const api = { fragmentOf, bytesOf, gradeOf };
  if (typeof module === 'object' && module.exports) {
    module.exports = api;
  } else {
    root.FdpShare = api;
  }
})(typeof self !== 'undefined' ? self : this);
