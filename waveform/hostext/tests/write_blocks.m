function write_blocks (path, blocks, old_layout, cut)
  % write_blocks (PATH, BLOCKS, OLD_LAYOUT, CUT): write BLOCKS (see
  % block_file_blocks) as a file, each block as item/type/item/length words,
  % the payload and the trailer.  The words are little-endian, or big-endian
  % when OLD_LAYOUT is true; sample values are written as they are either way.
  % CUT bytes are dropped from the end, to make a file that stops early.
  if (nargin < 3)
    old_layout = false;
  end
  if (nargin < 4)
    cut = 0;
  end
  total = 0;
  for b = blocks
    total += 20 + numel (b.payload);
  end
  budget = total - cut;
  fid = fopen (path, "w");
  if (fid < 0)
    error ("write_blocks: cannot create %s", path);
  end
  unwind_protect
    for b = blocks
      words = [b.item, b.type, b.item, numel(b.payload)];
      for piece = {int_bytes(words, old_layout), b.payload(:)', int_bytes(b.trailer, old_layout)}
        n = min (numel (piece{1}), budget);
        fwrite (fid, piece{1}(1:n), "uint8");
        budget -= n;
      end
    end
  unwind_protect_cleanup
    fclose (fid);
  end_unwind_protect
end

function bytes = int_bytes (words, big_endian)
  bytes = typecast (int32 (words), "uint8");
  if (big_endian)
    bytes = reshape (flipud (reshape (bytes, 4, [])), 1, []);
  end
end
