// Share links: the input's bytes, deflated and in base64url, in the address's fragment, which a
// browser never sends to a server.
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

  /// The fragment ("#input=…") that holds these bytes.
  async function fragmentOf(bytes) {
    return kPrefix + toBase64Url(await streamThrough(bytes, new CompressionStream('deflate-raw')));
  }

  /// The bytes a fragment holds; null when it holds no input; throws when it is damaged.
  async function bytesOf(fragment) {
    if (!fragment.startsWith(kPrefix)) return null;
    return streamThrough(fromBase64Url(fragment.slice(kPrefix.length)),
                         new DecompressionStream('deflate-raw'));
  }

  const api = { fragmentOf, bytesOf };
  if (typeof module === 'object' && module.exports) {
    module.exports = api;
  } else {
    root.FdpShare = api;
  }
})(typeof self !== 'undefined' ? self : this);
