local band, bor, bxor, bnot, lshift, rshift = bit.band, bit.bor, bit.bxor, bit.bnot, bit.lshift, bit.rshift
local M = 0xFFFFFF

local function mix(depth, seed, mask, shift)
  local r = bor(seed, 1)
  local b = 1
  while band(b, mask) ~= 0 do
    r = bxor(r, band(lshift(r, 7), M, mask))
    r = bxor(r, rshift(r, 9))
    if band(r, b) ~= 0 then
      r = band(bnot(r), M, mask)
    else
      r = bor(r, b)
    end
    b = band(lshift(b, shift), M)
  end
  if depth > 0 then
    r = bxor(r, mix(depth - 1, band(r, 65535), mask, band(shift, 1) + 1))
    r = bxor(r, band(lshift(mix(depth - 1, bor(rshift(r, 2), band(seed, 255)), bor(rshift(mask, 1), 1), shift), 1), M))
  end
  return band(r, mask)
end

local total = 0
for round = 1, 30 do
  total = bxor(total, mix(14, round * 4099, M, 1))
end
print("= " .. total)
